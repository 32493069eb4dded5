// A run kept in the tab, in WebKitGTK's MiniBrowser.
import { keptCases } from './cases-kept.mjs';
import { inEngine } from './shared.mjs';

inEngine('webkit', keptCases);
