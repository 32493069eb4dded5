// The page where the browser's sound fails it, in Debian's Chromium.
import { faultCases } from './cases-faults.mjs';
import { inEngine } from './shared.mjs';

inEngine('chromium', faultCases);
