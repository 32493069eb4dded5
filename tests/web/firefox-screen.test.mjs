// The page's picture on the player's screen, in Firefox ESR.
import { screenCases } from './cases-screen.mjs';
import { inEngine } from './shared.mjs';

inEngine('firefox', screenCases);
