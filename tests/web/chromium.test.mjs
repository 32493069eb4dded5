// The page's checks in Debian's Chromium.
import { runCases } from './cases.mjs';
import { padCases } from './pad-cases.mjs';

runCases('chromium', padCases);
