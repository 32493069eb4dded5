// The page on phones, tablets and HiDPI screens, by touch, in Debian's Chromium.
import { touchCases } from './cases-touch.mjs';
import { inEngine } from './shared.mjs';

inEngine('chromium', touchCases);
