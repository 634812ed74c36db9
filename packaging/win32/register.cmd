@echo off
rem Registers posauto.dll of this folder: the automation class
rem posauto.QELTarvixClass, its interface and its type library.
rem Run once per machine from an administrator prompt.
regsvr32 /s "%~dp0posauto.dll"
if errorlevel 1 (
  echo posauto.dll could not be registered: run this from an administrator prompt.
  exit /b 1
)
echo posauto.dll registered from %~dp0
