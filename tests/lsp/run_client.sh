#!/bin/sh
# Runs an editor's test of the language server in a scratch folder that goes
# away afterwards: run_client.sh ZYNTEST COMMAND... (WORK names the folder).
set -u
zyntest=$1
shift
work=$(mktemp -d) || exit 2
ZYNTEST=$zyntest WORK=$work HOME=$work "$@"
status=$?
rm -rf "$work"
exit $status
