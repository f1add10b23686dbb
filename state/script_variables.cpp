/*
 * Holds the script variables and the interpreter's state, zeroed at start.
 */
#include "state/script_variables.h"

namespace hs {

ScriptVariables g_scriptVariables;
InterpreterState g_interpreter;

}  // namespace hs
