// The page's sound, in WebKitGTK's MiniBrowser.
import { soundCases } from './cases-sound.mjs';
import { inEngine } from './shared.mjs';

inEngine('webkit', soundCases);
