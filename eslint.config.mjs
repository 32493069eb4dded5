// How the project's JavaScript is checked: eslint's recommended rules, with
// the globals of wherever each file runs. The formatting is prettier's
// (.prettierrc.json), so no rule here is about layout.
import js from '@eslint/js';
import globals from 'globals';

export default [
    // What builds, packages and npm leave in the tree.
    { ignores: ['build/', 'build-*/', 'obj-*/', 'debian/', 'node_modules/'] },
    js.configs.recommended,
    // A rest pattern leaves out what its siblings name on purpose; the page
    // keeps catch (e) where a browser refuses quietly, which older engines
    // than those that take a bare catch still parse.
    { rules: { 'no-unused-vars': ['error', { ignoreRestSiblings: true, caughtErrors: 'none' }] } },
    // The page's emscripten libraries: scripts that emscripten's compiler
    // merges into the page's module, whose functions then run in the page
    // beside the module's own names (Module, its heap views, the exported
    // C++ functions, which each file names in a global comment).
    {
        files: ['src/web/page/*.js'],
        languageOptions: {
            sourceType: 'script',
            globals: {
                ...globals.browser,
                mergeInto: 'readonly',
                LibraryManager: 'readonly',
                Module: 'readonly',
                HEAP16: 'readonly',
                HEAP32: 'readonly',
                HEAPF32: 'readonly',
                HEAPU8: 'readonly',
                UTF8ToString: 'readonly',
            },
        },
    },
    // The audio worklet's processor, an ES module on the audio thread.
    {
        files: ['src/web/worklet/*.js'],
        languageOptions: { sourceType: 'module', globals: globals.audioWorklet },
    },
    {
        files: ['src/web/site/service-worker.js'],
        languageOptions: { sourceType: 'script', globals: globals.serviceworker },
    },
    // Tests, tools and benchmarks run under node and hand functions to the
    // page, which run there.
    {
        files: ['**/*.mjs'],
        languageOptions: { sourceType: 'module', globals: { ...globals.node, ...globals.browser } },
    },
];
