// The page as a player meets it, in Debian's Chromium.
import { playCases } from './cases-play.mjs';
import { inEngine } from './shared.mjs';

inEngine('chromium', playCases);
