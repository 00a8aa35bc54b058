#!/bin/sh
# Stands in for openvpn where a test follows the web-API side of the provider
# only: it takes any arguments, opens nothing and waits to be stopped.
exec sleep 600
