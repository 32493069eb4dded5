// The page as an app, in Firefox ESR.
import { appCases } from './cases-app.mjs';
import { inEngine } from './shared.mjs';

inEngine('firefox', appCases);
