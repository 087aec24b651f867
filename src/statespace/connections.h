// The wiring of a diagram as the elements of its connection matrix K,
// (u; c; z) = K * (y; r; z): rows the FUNCTION inputs u, the OUTPUT signals c
// and the SUMMER outputs z, columns the FUNCTION outputs y, the INPUT signals
// r and the SUMMER outputs z, each signal at its block's index.
#pragma once

#include <vector>

class Blocks;

struct SignalCounts {
  int Nb = 0, Nr = 0, Nc = 0, Ns = 0;  // FUNCTION, INPUT, OUTPUT, SUMMER blocks

  int rows() const { return Nb + Nc + Ns; }
  int columns() const { return Nb + Nr + Ns; }
};

struct Connection {
  int row;
  int column;
  double value;  // 1 or a summer input's sign
};

// One element for every input of every block, in list order, once the blocks
// are numbered. A block that one summer names twice gives two elements at the
// same place, which add up.
std::vector<Connection> connectionsOf(const Blocks& blocks, const SignalCounts& counts);
