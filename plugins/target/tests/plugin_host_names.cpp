// The rest of the debugger's exported API in the test host: names the
// target plug-in binds but never calls, as entries that do nothing. Their
// signatures do not matter to a lookup by name; the entries the plug-in
// calls are defined with the debugger's header in plugin_host_test.cpp.
extern "C" {
// The macro applied to each name is passed in as X, so a new name needs only one more entry here.
// Each entry becomes a function definition: a name may stand in the list once, and it must not be
// one of the seven that plugin_host_test.cpp defines, or the program fails to compile or link.
// GetRegistersSize is left out on purpose, because the test there expects the plug-in to report
// missing kernel functions.
#define KIVDEBUG_OTHER_EXPORTS(X) \
    X(AppendToPath) X(AssemblerDisplay) X(ApplicationTreeDisplay) X(BrowseFile) X(BrowseFunction) \
    X(CreateMemoryCodeBrowser) X(DeleteMemoryBrowser) X(CreateMemoryDataBrowser) X(CreateFunctionBrowser) \
    X(CreateSourceBrowser) X(DeleteFileBrowser) X(DeleteFunctionBrowser) X(DeleteSourceBrowser) X(EditKivPath) \
    X(Expression) X(ExecTargetCode) X(ExecKivCommand) X(GetExecutionType) X(GetFileList) X(GetFileLineRange) \
    X(GetFileVariables) X(GetFunctionStartAddress) X(GetFunctionAddressRange) X(GetFunctionLineRange) \
    X(GetFunctionList) X(GetEventsMenuPosition) X(GetBrowseMenuPosition) X(GetDebugMenuPosition) \
    X(GetSetupMenuPosition) X(GetTargetMenuPosition) X(GetSourceSelection) X(GetShowMenuPosition) \
    X(GetFunctionPopupMenu) X(GetVariablePopupMenu) X(GetWindowsMenuPosition) X(GetHelpMenuPosition) \
    X(GetFileMenuPosition) X(GetMenuPosition) X(GetLabelAddress) X(GetLineAddress) X(GetMenuInsertPos) \
    X(AllocateMenuIDs) X(AllocateMessageIDs) X(GetKivPath) X(GetRegisterCode) X(GetSectionCount) \
    X(GetSectionInfo) X(GetTargetProcessor) X(GetTargetAddressSize) X(GetTargetFileName) X(GetVarList) \
    X(GetVarAddress) X(GetKivMDIWindow) X(GetKivWindowsStyle) X(GetKivFontObject) X(GetKivTextColor) \
    X(GetKivTabWidth) X(IsTargetRunning) X(LoadTargetFile) X(PrependToPath) X(RaiseInterrupt) X(LeftStatus) \
    X(MiddleStatus) X(RightStatus) X(MDIUpdate) X(ReadByte) X(ReadWord) X(ReadLong) X(ReadNamedRegister) \
    X(ReadPC) X(ReadSavedRegister) X(ReadSavedNamedRegister) X(ReadSavedPC) X(ReadRegister) \
    X(RegisterCBFunction) X(RegisterLoadFunction) X(RegisterMemHook) X(RegisterResetFunction) \
    X(RegisterStatusFunction) X(RegisterUpdateFunction) X(RegistersDisplay) X(SelectSourceFile) \
    X(SelectSourceFunction) X(SetAssemblerWindow) X(SetKivPath) X(SetRegistersWindow) X(SetStackWindow) \
    X(SetKivWindow) X(SetKivWindowsStyle) X(SetKivSubWindow) X(StackDisplay) X(AnimateTargetCode) \
    X(StartTargetCode) X(StepCode) X(StepTargetCode) X(StopExecution) X(UnRegisterCBFunction) \
    X(UnRegisterLoadFunction) X(UnRegisterMemHook) X(UnRegisterResetFunction) X(UnRegisterStatusFunction) \
    X(UnRegisterUpdateFunction) X(UpdateCodeMemoryWindows) X(UpdateDataMemoryWindows) X(WriteByte) \
    X(WriteWord) X(WriteLong) X(WriteNamedRegister) X(WritePC) X(WriteRegister) X(SaveRegisters) \
    X(RestoreRegisters) X(AnalyzeString) X(GetCycleCount) X(GetDebugList) X(GetDebugSymbol) X(GetCurrentStack) \
    X(GetFileChain) X(GetFileInfo) X(GetFunctionInfo) X(GetGlobalVariable) X(GetVariableDescription) \
    X(GetVariableSize) X(GetXrefsFlag) X(GetKivColor) X(FunctionKey) X(KivPrintFile) X(GetSrcLine) \
    X(GetLineMatch) X(MyMultMessShow) X(BrowserListFiles) X(BrowserListFuncs) X(BrowserListVars) \
    X(LoadInterrupts) X(ShowInterrupts)
// X(ReadByte) becomes "void ReadByte() {}". Nothing is returned, so an entry the plug-in starts to
// call has to move to plugin_host_test.cpp with its real signature.
#define DO_NOTHING(name) \
    void name() {}
// Expanded inside extern "C" so that each symbol is the plain name a lookup asks for; with C++
// linkage it would be mangled. The lookup goes through the program's own handle, so these symbols
// must also be in the executable's dynamic symbol table.
KIVDEBUG_OTHER_EXPORTS(DO_NOTHING)
#undef DO_NOTHING
}
