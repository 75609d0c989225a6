# The Python module corvane (python/) needs Python 3 with NumPy and pybind11 (Debian: python3-dev,
# python3-numpy, pybind11-dev); without them it is left out and everything else builds as before.
# Sets CORVANE_PYTHON. The module links the static layers into a shared library, so they are built
# position-independent when it is built.
option(CORVANE_PYTHON_MODULE "Build the Python module corvane when Python 3, NumPy and pybind11 are found" ON)
set(CORVANE_PYTHON OFF)
if(NOT CORVANE_PYTHON_MODULE)
    return()
endif()
# The system's Python, which Debian's packages serve, before one a version manager puts first.
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
    set(Python3_EXECUTABLE /usr/bin/python3)
endif()
find_package(Python3 COMPONENTS Interpreter Development.Module NumPy QUIET)
if(Python3_FOUND)
    find_package(pybind11 CONFIG QUIET)
endif()
if(NOT Python3_FOUND OR NOT pybind11_FOUND)
    message(STATUS "Python 3 with NumPy, or pybind11, not found (Debian: python3-dev "
                   "python3-numpy pybind11-dev): the Python module corvane is not built")
    return()
endif()
set(CORVANE_PYTHON ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
