// The page's checks in Firefox ESR.
import { runCases } from './cases.mjs';
import { runTouchCases } from './touch-cases.mjs';

runCases('firefox');
runTouchCases('firefox');
