// The page on phones, tablets and HiDPI screens, by touch, in Firefox ESR.
import { touchCases } from './cases-touch.mjs';
import { inEngine } from './shared.mjs';

inEngine('firefox', touchCases);
