#!/bin/sh
# Leaves a mark in the working directory whenever openvpn runs it, whatever the hook.
echo "${script_type:-unknown}" >>kx-marker.script-ran
