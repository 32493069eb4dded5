// The page played with gamepads, in WebKitGTK's MiniBrowser.
import { padCases } from './cases-pads.mjs';
import { inEngine } from './shared.mjs';

inEngine('webkit', padCases);
