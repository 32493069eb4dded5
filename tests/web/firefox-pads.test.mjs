// The page played with gamepads, in Firefox ESR.
import { padCases } from './cases-pads.mjs';
import { inEngine } from './shared.mjs';

inEngine('firefox', padCases);
