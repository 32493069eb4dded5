// The page's picture on the player's screen, in WebKitGTK's MiniBrowser.
import { screenCases } from './cases-screen.mjs';
import { inEngine } from './shared.mjs';

inEngine('webkit', screenCases);
