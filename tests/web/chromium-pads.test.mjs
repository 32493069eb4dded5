// The page played with gamepads, in Debian's Chromium.
import { padCases } from './cases-pads.mjs';
import { inEngine } from './shared.mjs';

inEngine('chromium', padCases);
