// The page's picture on the player's screen, in Debian's Chromium.
import { screenCases } from './cases-screen.mjs';
import { inEngine } from './shared.mjs';

inEngine('chromium', screenCases);
