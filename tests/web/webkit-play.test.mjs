// The page as a player meets it, in WebKitGTK's MiniBrowser.
import { playCases } from './cases-play.mjs';
import { inEngine } from './shared.mjs';

inEngine('webkit', playCases);
