#!/usr/bin/env python3
"""Placeholder e2e runner (replaced below)."""
