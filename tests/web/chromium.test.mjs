// The page's checks in Debian's Chromium.
import { runCases } from './cases.mjs';

runCases('chromium');
