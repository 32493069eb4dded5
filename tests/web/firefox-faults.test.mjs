// The page where the browser's sound fails it, in Firefox ESR.
import { faultCases } from './cases-faults.mjs';
import { inEngine } from './shared.mjs';

inEngine('firefox', faultCases);
