#pragma once
// One function per command; each returns the tool's exit code.

struct TCliArgs;

int RunPorts(const TCliArgs& args);
int RunInfo(const TCliArgs& args);
int RunStatus(const TCliArgs& args);
int RunParamsGet(const TCliArgs& args);
int RunParamsSet(const TCliArgs& args);
int RunUnlock(const TCliArgs& args);
int RunPasswordChange(const TCliArgs& args);
int RunMove(const TCliArgs& args);
int RunJog(const TCliArgs& args);
int RunResetEncoder(const TCliArgs& args);
