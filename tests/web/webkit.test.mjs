// The page's checks in WebKitGTK's MiniBrowser.
import { runCases } from './cases.mjs';
import { runTouchCases } from './touch-cases.mjs';

runCases('webkit');
runTouchCases('webkit');
