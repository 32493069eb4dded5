// The page's checks in WebKitGTK's MiniBrowser.
import { runCases } from './cases.mjs';

runCases('webkit');
