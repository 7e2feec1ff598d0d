#!/usr/bin/env bash
echo "velmor-server is not built yet"
