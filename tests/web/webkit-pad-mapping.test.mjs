// Each control of a gamepad is its key, in WebKitGTK's MiniBrowser.
import { padMappingCases } from './cases-pads.mjs';
import { inEngine } from './shared.mjs';

inEngine('webkit', padMappingCases);
