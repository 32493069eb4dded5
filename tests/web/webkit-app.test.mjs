// The page as an app, in WebKitGTK's MiniBrowser.
import { appCases } from './cases-app.mjs';
import { inEngine } from './shared.mjs';

inEngine('webkit', appCases);
