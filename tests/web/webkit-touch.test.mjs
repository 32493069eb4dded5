// The page on phones, tablets and HiDPI screens, by touch, in WebKitGTK's MiniBrowser.
import { touchCases } from './cases-touch.mjs';
import { inEngine } from './shared.mjs';

inEngine('webkit', touchCases);
