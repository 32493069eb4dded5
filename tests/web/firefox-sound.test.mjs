// The page's sound, in Firefox ESR.
import { soundCases } from './cases-sound.mjs';
import { inEngine } from './shared.mjs';

inEngine('firefox', soundCases);
