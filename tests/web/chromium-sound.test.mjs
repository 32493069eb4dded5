// The page's sound, in Debian's Chromium.
import { soundCases } from './cases-sound.mjs';
import { inEngine } from './shared.mjs';

inEngine('chromium', soundCases);
