// The page's checks in Firefox ESR.
import { runCases } from './cases.mjs';
import { padCases } from './pad-cases.mjs';

runCases('firefox', padCases);
