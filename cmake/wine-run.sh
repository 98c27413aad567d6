#!/bin/sh
# Runs a cross-built test executable under Wine (the harness provides the environment).
exec wine "$@"
