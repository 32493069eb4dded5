/*
 * Passes the command line to runGame, whose result becomes the exit status.
 */
#include "game/game.hpp"

int main(int argc, char** argv) { return zorv::runGame(argc, argv); }
