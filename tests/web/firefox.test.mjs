// The page's checks in Firefox ESR.
import { runCases } from './cases.mjs';

runCases('firefox');
