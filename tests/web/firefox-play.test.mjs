// The page as a player meets it, in Firefox ESR.
import { playCases } from './cases-play.mjs';
import { inEngine } from './shared.mjs';

inEngine('firefox', playCases);
