// The page as an app, in Debian's Chromium.
import { appCases } from './cases-app.mjs';
import { inEngine } from './shared.mjs';

inEngine('chromium', appCases);
