// The page's checks in Debian's Chromium.
import { runCases } from './cases.mjs';
import { runTouchCases } from './touch-cases.mjs';

runCases('chromium');
runTouchCases('chromium');
