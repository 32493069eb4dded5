// A run kept in the tab, in Firefox ESR.
import { keptCases } from './cases-kept.mjs';
import { inEngine } from './shared.mjs';

inEngine('firefox', keptCases);
