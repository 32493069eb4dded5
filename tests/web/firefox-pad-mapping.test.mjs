// Each control of a gamepad is its key, in Firefox ESR.
import { padMappingCases } from './cases-pads.mjs';
import { inEngine } from './shared.mjs';

inEngine('firefox', padMappingCases);
