// The page's checks in WebKitGTK's MiniBrowser.
import { runCases } from './cases.mjs';
import { padCases } from './pad-cases.mjs';

runCases('webkit', padCases);
