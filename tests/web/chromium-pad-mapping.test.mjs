// Each control of a gamepad is its key, in Debian's Chromium.
import { padMappingCases } from './cases-pads.mjs';
import { inEngine } from './shared.mjs';

inEngine('chromium', padMappingCases);
