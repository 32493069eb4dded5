// The page where the browser's sound fails it, in WebKitGTK's MiniBrowser.
import { faultCases } from './cases-faults.mjs';
import { inEngine } from './shared.mjs';

inEngine('webkit', faultCases);
