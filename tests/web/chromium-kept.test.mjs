// A run kept in the tab, in Debian's Chromium.
import { keptCases } from './cases-kept.mjs';
import { inEngine } from './shared.mjs';

inEngine('chromium', keptCases);
