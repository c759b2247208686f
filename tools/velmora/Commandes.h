/*
 * One function per command of the tool, all with one signature: the arguments in, an int status
 * out.
 */
#pragma once

#include <string>
#include <vector>

namespace velmora::cli
{

using Arguments = std::vector<std::string>;

int commandeRendu(const Arguments& args);
int commandeLot(const Arguments& args);
int commandeInfo(const Arguments& args);
int commandeAnalyse(const Arguments& args);
int commandeAuto(const Arguments& args);
int commandeConsole(const Arguments& args);

} // namespace velmora::cli
