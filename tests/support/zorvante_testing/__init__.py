"""What the Python tests of zorvante share, so that each piece is written once:

  cases     the end-to-end cases of tests/cli and tests/tools: reading one,
            running it and checking what it did (the case format is described
            in tests/cli/run_case.py, the script that runs one case)
  matfile   reading the Level 4 MAT-files zorvante writes
  diagrams  diagrams to run: the bundled examples, the diagram files of the
            cases, random feedback loops, random stiff and badly scaled
            diagrams, and the INPUT and OUTPUT names of one
  exact     exact answers about the system of a MAT-file, worked out in mpmath
            from its doubles: eigenvalues, stability, G(s), DC gains
  programs  running a program with a timeout, scratch folders, one diagram
            through zorvante

A script imports what it needs by name (`from zorvante_testing.matfile import
read_mat`). ctest puts tests/support on PYTHONPATH for every test (at the end
of the top-level CMakeLists.txt); to run a script by hand, do the same from
the top of the source tree, for example

  PYTHONPATH=tests/support python3 tests/cli/run_case.py --zorvante build/zorvante \\
      tests/cli/cases/NAME.case
  PYTHONPATH=tests/support python3 tests/tools/check_show_numerics.py \\
      --zorvante build/zorvante --show build/zorvante-show --generated 20

The scripts that check numbers need NumPy and SciPy (Debian's python3-numpy and
python3-scipy, for /usr/bin/python3), and those judged exactly mpmath
(python3-mpmath); the package itself loads NumPy only where a function returns
its arrays.
"""

import os

# The top of the source tree, for the examples, the cases and the files a case copies.
SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))))
