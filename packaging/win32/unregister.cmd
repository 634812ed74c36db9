@echo off
rem Removes the registration of posauto.dll of this folder again.
regsvr32 /s /u "%~dp0posauto.dll"
if errorlevel 1 (
  echo posauto.dll could not be unregistered: run this from an administrator prompt.
  exit /b 1
)
echo posauto.dll unregistered
